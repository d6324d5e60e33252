# Bash completion for snabber-cli: its commands, each command's options, the
# values of --pause, folders for --dir and files elsewhere. Needs nothing but
# bash itself.

_snabber_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    # --option=value: bash splits at the '=' (COMP_WORDBREAKS)
    if [[ $cur == '=' ]]; then
        prev=${COMP_WORDS[COMP_CWORD-1]}
        cur=
    elif [[ $prev == '=' && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi

    case $prev in
        --pause)
            COMPREPLY=($(compgen -W 'always removable never' -- "$cur"))
            return
            ;;
        --dir)
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        --output)
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --size|--buffer|--name|--ending|--count|--digits|--recovery|--number|-n|--filter)
            COMPREPLY=()
            return
            ;;
    esac

    # The command: the first word that is not an option or an option's value.
    local command= i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --size|--buffer|--name|--ending|--count|--digits|--recovery|--number|-n|--filter|--pause|--dir|--output)
                ((i++))
                [[ ${COMP_WORDS[i]} == '=' ]] && ((i++))
                ;;
            -*) ;;
            *) command=$word; break ;;
        esac
    done

    local options
    case $command in
        '')
            COMPREPLY=($(compgen -W 'split join verify repair batch catalogue --help --version' -- "$cur"))
            return
            ;;
        split)
            options='--size --number --free-space --dir --name --digits --ending --buffer --delete-big --pause
                     --yes --force --check-file --no-check-file --recovery --quiet --verbose --filter --help'
            ;;
        join)
            options='--output --ending --buffer --delete-pieces --count --pause --yes --accept-gap --restart --force
                     --check-file --no-check-file --quiet --verbose --help'
            ;;
        verify|repair)
            options='--ending --quiet --help'
            ;;
        batch)
            options='--output --ending --delete-pieces --shell --quiet --help'
            ;;
        catalogue)
            COMPREPLY=($(compgen -W '--help' -- "$cur"))
            return
            ;;
        *)
            COMPREPLY=()
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        compopt -o filenames 2>/dev/null
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

complete -F _snabber_cli snabber-cli
