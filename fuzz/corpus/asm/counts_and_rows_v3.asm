Map_Run_:
		dc.w word_1006-Map_Run_
		dc.w word_100E-Map_Run_
		dc.w word_1016-Map_Run_
word_1006:	dc.w 2	; reads on
		dc.b  $F0,   5,   0,   0, $FF, $F8
word_100E:	dc.w 1
		dc.b  $F8,   5,   0,   4, $FF, $F8
word_1016:	dc.w 0
		dc.b  $F8,   5,   0,   8, $FF, $F8
