PLC_Flash_:
		dc.w word_4004-PLC_Flash_
		dc.w word_400A-PLC_Flash_
word_4004:	dc.w 1
		dc.w $0012
		dc.w $0031
word_400A:	dc.w 0
		dc.w $0043
		dc.w 0
		dc.w $0057
