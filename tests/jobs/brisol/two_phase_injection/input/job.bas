Two-phase water injection: 5e-4 m3/s of water into a closed box of gas at 1 bar, Sw 0.5
Brisol test job: one layer, 10 m cells
         1         1        11         1         1
 11 12  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(11I3)                       3
  1  1  1  1  1  1  1  1  1  1  1
   -999.99
         0      10.0
    1.0E04        20       1.3
