Map_Box:	mappingsTable
	mappingsTableEntry.w	Map_Box_0004

Map_Box_0004:	spriteHeader
	spritePiece2P	-8, -$10, 2, 4, $1A, 0, 0, 3, 1, $D, 0, 0, 3, 1
	spritePiece	8, 0, 4, 1, $7FF, 1, 1, 0, 0
Map_Box_0004_End

	even
