# Bash completion of dezidu: the commands, their options and the files they take.
# Installed as share/bash-completion/completions/dezidu.

_dezidu() {
    local cur prev words cword
    if declare -F _init_completion > /dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="post edit list remove trim view check repair export door news"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -C) ((i++)) ;;
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    case $prev in
        -C)
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        -s | --subject | --wait | --keep | --days | --expires | --idle | --newest | --since | --for)
            return
            ;;
        --html | --feed)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --from)
            COMPREPLY=($(compgen -W "plain ansi" -- "$cur"))
            return
            ;;
    esac

    local options
    case $command in
        "")
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "-C -h --help --version" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            fi
            return
            ;;
        post) options="-s --subject --edit --cp437 --strict --force --codes --expires --days --dry-run --plain --wait --help" ;;
        edit) options="-s --subject --redate --codes --dry-run --plain --wait --help" ;;
        list) options="--json --help" ;;
        remove) options="--wait --help" ;;
        trim) options="--keep --days --expired --wait --help" ;;
        view) options="--plain --ice --help" ;;
        check) options="--json --help" ;;
        repair) options="--from --dry-run --wait --help" ;;
        export) options="--html --feed --help" ;;
        door) options="--idle --newest --help" ;;
        news) options="--since --plain --for --newest --help" ;;
        *) return ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ $command == post || $command == edit || $command == view || $command == door ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

complete -F _dezidu dezidu
