.offsets:	mappingsTable
	mappingsTableEntry.w	.frame0
	mappingsTableEntry.w	.frame1

.frame1:
.frame0:	dplcHeader
	dplcEntry	$10, $1FF
	dplcEntry	3, 0
.frame0_End

	even
