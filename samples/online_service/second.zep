// The second page, reached by the start page's link.
#ebox[%main](x:0,y:0,x1:1023,y1:767)
#ctxt[%title](%main[x:0,y:20,w:1000,h:24],{},"The second page")
#txt[%body](%main[x:20,y:60,w:500,h:20],{TW|open&start.zep},"Back to {the start page}.")
#btn[%again](%main[x:20,y:100,w:200,h:26],{TW|open&start.zep},Start page)
#txt[%note](%main[x:20,y:140,w:500,h:20],{},"The button and the link above both lead back to the start page.")
#txt[%tabletitle](%main[x:20,y:180,w:500,h:20],{},"Players (rows from players.tbl) and a drop-down:")
#cbb(%main[x:440,y:205,w:160,h:22],{%side},North,South,East,1)
#DBTBL(%main[x:20,y:205,w:400,h:130],{players}{TW|row},1000,TBL_S,2,0,60,Name,STR,STR,STR,%name,40,Score,INT,STR,INT,%score)
