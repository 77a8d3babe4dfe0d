;oddØlovaŸ hodnot
|oddØlovaŸ n sobnìch hodnot
3
MAJ_KOD
MAJ_NAZ
MAJ_DRUH
1 ý dk…
12;Obec ¦Ô r;1
