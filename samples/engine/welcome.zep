// A page that engine.exe shows from its game folder's cache (Internet/Cash), with no service
// running: the demo opens it with --open 'TW|LW_new|LW_file&Internet/Cash/welcome.zep'.
#ebox[%main](x:0,y:0,x1:1023,y1:767)
#ctxt[%title](%main[x:0,y:20,w:1000,h:24],{},"Welcome to Castellan")
#txt[%body](%main[x:20,y:60,w:700,h:40],{},"This page comes from the game folder's cache, Internet/Cash, with no service running. |Internet/pix/int_elem.gp,4,0,0,0|")
#btn[%play](%main[x:20,y:110,w:200,h:26],{},Play)
