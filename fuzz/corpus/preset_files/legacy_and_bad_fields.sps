Café
300
x
-1

2.5
1e999
nan
