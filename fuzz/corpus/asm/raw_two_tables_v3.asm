Map_Ship_:
		dc.w Frame_4000-Map_Ship_; 0
		dc.w Frame_4008-Map_Ship_; 1
Map_ShipB:
Map_ShipB_:
		dc.w Frame_4008-Map_ShipB_, Frame_4000-Map_ShipB_
Frame_4000:	dc.w 1
		dc.b  $E0,  $B,   0,   0, $FF, $F4
Frame_4008:	dc.w 2
		; wing
		dc.b  $F0-4,   1, $20,  $C,   0, 12/2
		dc.b  -(8),   0, 1<<3|1, $1F&$F,   0,   0
