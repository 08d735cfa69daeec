// The start page that the loopback online service answers through tw_server: a box over the
// browser window, a paragraph with an inline picture, and a link to the second page.
#ebox[%main](x:0,y:0,x1:1023,y1:767)
#txt[%title](%main[x:20,y:20,w:600,h:24],{},"Hello from the online service")
#txt[%news](%main[x:20,y:50,w:400,h:40],{},"The castle gates open at dawn. |Internet/pix/int_elem.gp,4,0,0,0| Traders are welcome.")
#txt[%link](%main[x:20,y:100,w:400,h:20],{TW|open&second.zep},"{Open the second page}")
