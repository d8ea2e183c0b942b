PLC_Ship_:
		dc.w word_7000-PLC_Ship_
		dc.w word_7002-PLC_Ship_
word_7000:	dc.w 0
word_7002:	dc.w 2
		dc.w $5000
		dc.w $0FDF		; tail
