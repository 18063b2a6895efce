# bash completion for quorvale-find: its options, the values of --format and
# file names for --config, --queries and --output.

_quorvale_find() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    # "=" breaks words in bash: "--format=cs" arrives as "--format" "=" "cs".
    if [[ $cur == "=" ]]; then
        prev=${COMP_WORDS[COMP_CWORD-1]}
        cur=
    elif [[ $prev == "=" && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
    case $prev in
        --config | --queries | --output | -o)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "text saved tsv csv jsonl xlsx" -- "$cur"))
            return
            ;;
        --distance)
            COMPREPLY=($(compgen -W "0 1 2 3" -- "$cur"))
            return
            ;;
        --area | --number | --town | --street | --postal | --surname | --surname-like | --first-name | \
            --first-name-like | --surname-near | --sounds-like | --phone | --country-code | --list-streets | \
            --threads)
            COMPREPLY=()
            return
            ;;
    esac
    local options="--config --area --number --town --street --postal --surname --surname-like --first-name
        --first-name-like --surname-near --distance --sounds-like --phone --country-code --queries --format --output
        --count --threads --list-towns --list-streets --read-only-pass --index --no-cache --help --version -h -o -V"
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}

complete -F _quorvale_find quorvale-find
