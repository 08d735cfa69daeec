// A page that qd_server serves from the ravelin2 host's folder.
#text[%hello](%main[10,10,300,20],{},"Hello from local files")
