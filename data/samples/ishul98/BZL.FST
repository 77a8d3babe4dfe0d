;oddØlovaŸ hodnot
|oddØlovaŸ n sobnìch hodnot
9
ODD
DIL
POR
BZL
BZL_P
BZL_VYUZ
BZL_DRUH
MAJ_KOD
MAJ_DRUH
2 ý dk…
1;a;1;101;0,30;ü;pr…sek;12;1
2;a;1;102;0,50;L;louka;12;1
