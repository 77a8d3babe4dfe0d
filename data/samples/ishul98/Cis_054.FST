¬¡seln¡k OLH
2
KOD
JMENO
;
2
7;Ing. ¬enØk Dvoý k
8;Jana æœastn 
