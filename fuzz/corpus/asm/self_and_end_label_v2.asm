Map_Pair:	mappingsTable
	mappingsTableEntry.w	Map_Pair
	mappingsTableEntry.w	Map_Pair_A
	mappingsTableEntry.w	Map_Pair_A_End
	mappingsTableEntry.w	Map_Pair_B

Map_Pair_A:	spriteHeader
	spritePiece	-8, -8, 2, 2, 0, 0, 0, 0, 0
Map_Pair_A_End
Map_Pair_B:	spriteHeader
	spritePiece	-4, -4, 1, 1, 4, 0, 0, 0, 0
Map_Pair_B_End

	even
