" Colours for Brumtolin scene scripts (*.plg), for Vim and Neovim: the same pieces the TextMate
" grammar (brumtolin.tmLanguage.json) colours.
if exists('b:current_syntax')
  finish
endif

" Only a '#' in the first column starts a comment.
syntax match plgComment "^#.*$"
" A section's header: its name in the first column, then '{' and nothing else.
syntax match plgSection "^[^ \t=:(),;\[\]<>{}#]\+\ze[ \t]*{[ \t]*$"
syntax match plgSectionEnd "^}"
syntax match plgInclude "^<[^>]*>;\=[ \t]*$"
" label = type(  or  label : type(
syntax match plgLabel "^[ \t]*[^ \t=:(),;\[\]#<}][^ \t=:(),;\[\]]*\ze[ \t]*[=:][ \t]*[^ \t=:(),;]*[ \t]*(" nextgroup=plgBinding skipwhite
syntax match plgBinding "[=:]" contained nextgroup=plgType skipwhite
syntax match plgType "\<\(texture\|screen\|mixer\|shift\|mirror\|window\|loop\|blender\|rotozoom\|fork\|constant\|oscilator\|path\|key\|selector\|integral\|music\)\ze[ \t]*(" contained
" name= after '(' or ',', or at the start of a continuation line.
syntax match plgParam "\%(^\|[(,]\)\@<=[^ \t=,;()\[\]'#]\+\ze="
syntax match plgNumber "[=,]\@<=[-+]\=\(\d\+\(\.\d*\)\=\|\.\d\+\)\([eE][-+]\=\d\+\)\=\ze\%([,);]\|$\)"
syntax match plgFile "[=,]\@<=[^ \t=,;()\[\]']*\.\a\w*\ze[,);]"
syntax match plgKey "[=,]\@<='[^ \t,;]"
syntax match plgEnd ";"
" It ends at the first ']'; a comma, a space or the ';' ends the parameter around it.
syntax region plgExpression matchgroup=plgBracket start="\[" end="\]" end="[,; \t]\@=" contains=plgExprNumber,plgExprFunction,plgExprConstant,plgExprLabel,plgOperator
" A label: a letter or '_', then letters and digits; defined first so that sin, cos, log, pi
" and e, defined after it, win where they stand alone.
syntax match plgExprLabel "[A-Za-z_][A-Za-z0-9]*" contained
syntax match plgExprFunction "\(sin\|cos\|log\)[A-Za-z0-9]\@!" contained
syntax match plgExprConstant "\(pi\|e\)[A-Za-z0-9]\@!" contained
syntax match plgExprNumber "\d\+\(\.\d*\)\=\|\.\d\+" contained
syntax match plgOperator "[-+*/%^!|&<>=]" contained

highlight default link plgComment Comment
highlight default link plgSection Title
highlight default link plgSectionEnd Delimiter
highlight default link plgInclude Include
highlight default link plgLabel Identifier
highlight default link plgBinding Operator
highlight default link plgType Type
highlight default link plgParam Special
highlight default link plgNumber Number
highlight default link plgFile String
highlight default link plgKey Character
highlight default link plgEnd Delimiter
highlight default link plgBracket Delimiter
highlight default link plgExprFunction Function
highlight default link plgExprConstant Constant
highlight default link plgExprNumber Number
highlight default link plgOperator Operator

let b:current_syntax = 'plg'
