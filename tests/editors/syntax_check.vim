" The Vim/Neovim colours of scene scripts (dist/editors/nvim): a *.plg file gets the filetype plg
" and its syntax, and chosen pieces of a few lines get their highlight groups. Run by run.sh as
"   nvim --headless -u NONE --cmd 'set rtp^=dist/editors/nvim' -S syntax_check.vim FILE.plg
" It ends with code 0, or 1 after naming each fault on standard error.
filetype on
syntax on
execute 'edit' fnameescape(argv(0))
let s:faults = []
if &filetype !=# 'plg'
  call add(s:faults, "the filetype is '" . &filetype . "', not plg")
endif
if !exists('b:current_syntax')
  call add(s:faults, 'no syntax was loaded')
endif
call setline(1, [
      \ '# a note = texture(in=pl1.png);',
      \ 'scene02.plg {',
      \ '<common.plg>',
      \ "offset : key(inc='a,dec='z,start=-1.5,step=2);",
      \ 'wave = shift(tex=p1,y1=[40*sin(clock*2)],',
      \ '# between the lines',
      \ 'y2=[e-speed]); # not a note',
      \ 'output = screen(in=wave,pal=pal.pal);',
      \ '}'])
" [line, the text the column is found by, its offset in that text, the group there]
let s:cases = [
      \ [1, '# a note', 0, 'plgComment'],
      \ [2, 'scene02.plg', 0, 'plgSection'],
      \ [3, '<common.plg>', 1, 'plgInclude'],
      \ [4, 'offset', 0, 'plgLabel'], [4, ' : ', 1, 'plgBinding'], [4, 'key(', 0, 'plgType'],
      \ [4, 'inc=', 0, 'plgParam'], [4, "'a", 1, 'plgKey'], [4, '-1.5', 0, 'plgNumber'], [4, ';', 0, 'plgEnd'],
      \ [5, 'shift(', 0, 'plgType'], [5, '[', 0, 'plgBracket'], [5, '40', 0, 'plgExprNumber'],
      \ [5, 'sin', 0, 'plgExprFunction'], [5, '*2', 0, 'plgOperator'], [5, 'clock', 0, 'plgExprLabel'],
      \ [6, '# between', 0, 'plgComment'],
      \ [7, 'y2=', 0, 'plgParam'], [7, 'e-', 0, 'plgExprConstant'], [7, 'speed', 1, 'plgExprLabel'],
      \ [7, '# not', 0, ''],
      \ [8, 'output', 0, 'plgLabel'], [8, 'pal.pal', 0, 'plgFile'], [8, 'wave', 0, ''],
      \ [9, '}', 0, 'plgSectionEnd'],
      \ ]
for [s:line, s:text, s:offset, s:group] in s:cases
  let s:col = stridx(getline(s:line), s:text) + 1 + s:offset
  let s:got = synIDattr(synID(s:line, s:col, 1), 'name')
  if s:col < 1 + s:offset || s:got !=# s:group
    call add(s:faults, printf("line %d, '%s': '%s', not '%s'", s:line, s:text, s:got, s:group))
  endif
endfor
if empty(s:faults)
  qall!
endif
call writefile(map(s:faults, '"FAIL: " . v:val'), '/dev/stderr')
cquit 1
