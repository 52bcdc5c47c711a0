Warm sepia
30
25
0
Light sepia
30
15
20
Deep sepia
25
40
-15
