# bash completion for vornel: subcommands, options and their values.
# Installed as /usr/share/bash-completion/completions/vornel; to try it from
# a build, `source cli/completion/vornel.bash`.

_vornel_fortran_files() {
    # Fortran sources (any letter case) and folders to walk into.
    local IFS=$'\n' restore
    restore=$(shopt -p extglob)
    shopt -s extglob
    COMPREPLY+=($(compgen -d -- "$cur"))
    COMPREPLY+=($(compgen -f -X '!*.@([fF]|[fF][oO][rR]|[fF]77|[fF][tT][nN]|[fF][pP][pP]|[fF]90|[fF]95|[fF]03|[fF]08)' -- "$cur"))
    eval "$restore"
}

_vornel() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion || return
    else
        cur="${COMP_WORDS[COMP_CWORD]}"
        prev="${COMP_WORDS[COMP_CWORD-1]}"
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi
    COMPREPLY=()

    # --opt=value: bash splits it at "=" (a word of its own) when "=" is in
    # COMP_WORDBREAKS; otherwise the value is completed inside the word and
    # every word offered keeps the "--opt=" before it.
    local prefix=""
    if [[ $prev == = && $cword -ge 2 ]]; then
        prev="${words[cword - 2]}"
    elif [[ $cur == --*=* ]]; then
        prev="${cur%%=*}"
        prefix="$prev="
        cur="${cur#*=}"
    fi

    local subcommand="" i
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
        renumber | split | modernize | config)
            subcommand="${words[i]}"
            break
            ;;
        esac
    done

    if [[ -z $subcommand ]]; then
        COMPREPLY=($(compgen -W 'renumber split modernize config --help --version' -- "$cur"))
        return
    fi

    local common='-h --help --form --dest -j --jobs -y --yes --no -q --quiet -v --verbose -r --recursive --follow-links --include --exclude --ignore-case --no-ignore --report-json --config --no-config --'
    local renumber_only='--start --increment --debug-lines --columns-73-80 --fixed-line-length --include-path --max-labels --per-unit --no-per-unit --diff --color --verify --no-verify --compiler --compiler-flags --verify-timeout --backup --check --stdin-name --log'
    local modernize_only='--do-loops --no-do-loops --keep-unused-labels --no-keep-unused-labels --renumber --no-renumber --start --increment --per-unit --no-per-unit --debug-lines --columns-73-80 --fixed-line-length --diff --color --verify --no-verify --compiler --compiler-flags --verify-timeout --backup --check --stdin-name --log'
    [[ $subcommand == config ]] && common='-h --help --show --config --no-config' && renumber_only=''

    case "$prev" in
    --form)
        COMPREPLY=($(compgen -P "$prefix" -W 'auto fixed free' -- "$cur"))
        return
        ;;
    --debug-lines)
        COMPREPLY=($(compgen -P "$prefix" -W 'comment code' -- "$cur"))
        return
        ;;
    --columns-73-80)
        COMPREPLY=($(compgen -P "$prefix" -W 'truncate keep' -- "$cur"))
        return
        ;;
    --color)
        COMPREPLY=($(compgen -P "$prefix" -W 'auto always never' -- "$cur"))
        return
        ;;
    --fixed-line-length)
        COMPREPLY=($(compgen -W '72 80 132 none' -- "$cur"))
        return
        ;;
    --backup)
        COMPREPLY=($(compgen -W 'simple numbered none' -- "$cur"))
        return
        ;;
    --dest | --include-path)
        local IFS=$'\n'
        COMPREPLY=($(compgen -P "$prefix" -d -- "$cur"))
        return
        ;;
    --compiler)
        local IFS=$'\n'
        COMPREPLY=($(compgen -P "$prefix" -c -- "$cur"))
        return
        ;;
    --report-json | --log | --stdin-name | --config)
        local IFS=$'\n'
        COMPREPLY=($(compgen -P "$prefix" -f -- "$cur"))
        return
        ;;
    --start | --increment | --max-labels | --verify-timeout | -j | --jobs | --include | --exclude | --compiler-flags)
        return # a number or a pattern: nothing to offer
        ;;
    esac

    # After "--" every word is a file name.
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _vornel_fortran_files
            return
        fi
    done

    if [[ $cur == -* ]]; then
        local options=$common
        [[ $subcommand == renumber ]] && options="$options $renumber_only"
        [[ $subcommand == modernize ]] && options="$options $modernize_only"
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        # A lone "-" is standard input, for the editor filter.
        [[ $subcommand != split && $cur == - ]] && COMPREPLY+=(-)
        return
    fi
    _vornel_fortran_files
}

complete -o filenames -o bashdefault -F _vornel vornel
