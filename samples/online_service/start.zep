// A page that the loopback online service answers through tw_server.
#text[%hello](%main[10,10,300,20],{},"Hello from the online service")
