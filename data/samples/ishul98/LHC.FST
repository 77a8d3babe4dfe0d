;oddØlovaŸ hodnot
|oddØlovaŸ n sobnìch hodnot
6
LHC_KOD
LHC_NAZ
LHP_OD
LHP_DO
ETAT_TV
ETAT_TO
1 ý dk…
123;Obora ¦Ô r;1.1.1998;31.12.2007;1500;3200
