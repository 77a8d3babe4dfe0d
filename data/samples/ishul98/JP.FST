;oddØlovaŸ hodnot
|oddØlovaŸ n sobnìch hodnot
8
ODD
DIL
POR
JP
JP_P
JP_PUPFL
DRUH_POZ
JP_VYUZ
2 ý dk…
3;;;501;1,25;N;louka;pastvina
4;a;1;502;0,75;N;cesta;cesta
