Map_Splash_:
		dc.w Frame_4004-Map_Splash_
		dc.w Frame_5004-Map_Splash_
Frame_4004:	dc.w 1
		dc.b  $F0,  $B,   0,   0, $FF, $E8
Map_Splash2_:
		dc.w Frame_5004-Map_Splash2_
		dc.w Frame_4004-Map_Splash2_
Frame_5004:	dc.w 1
		dc.b  $F8,   5,   0,   8, $FF, $F8
