" Brumtolin scene scripts: brumtolin.plg and any other *.plg.
autocmd BufRead,BufNewFile *.plg set filetype=plg
