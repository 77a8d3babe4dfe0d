;oddÿlovaü hodnot
|oddÿlovaü n†sobnÏch hodnot
27
LHC_KOD
ODD
DIL
POR
MAJ_KOD
MAJ_DRUH
KATEGORIE
POR_TEXT
PSK
PSK_P
LT
SLT
ETAZ
ETAZ_PP
VEK
ZAKM
HS
DR_ZKR
ZAST
VYSKA
TLOUSTKA
DR_ZAS_HA
ZAL_DR
ZAL_P
ZAL_DR_P
POSKOZ_D
POSKOZ_R
5 ˝†dkÖ
123;1;a;1;12;1;10;Smrkov† kmenovina;1;2,50;5S1;5S;1;2,50;85;9;111;SM;70;24;30;310;;;;;
123;1;a;1;12;1;10;Smrkov† kmenovina;1;2,50;5S1;5S;1;2,50;85;9;111;BK;30;24;30;310;;;;7;2
123;1;a;1;12;1;10;Smrkov† kmenovina;2;2,50;5S1;5S;1;2,50;0;9;111;;0;24;30;310;SM|BK;1,00;60|40;;
123;1;b;2;12;1;10|32;Smrkov† kmenovina;1;2,50;5S1;5S;1;2,50;110;9;111;DB;100;24;30;310;;;;;
123;3;a;1;12;1;10;Borov† tyüovina na p°süitÇm svahu;1;2,50;5S1;5S;1;2,50;40;9;111;BO;100;24;30;310;;;;;
