# fish completion for quorvale-find: its options, the values of --format and
# file names for --config, --queries and --output.

complete -c quorvale-find -f
complete -c quorvale-find -l config -r -F -d 'Read the settings from FILE'
complete -c quorvale-find -l area -x -d 'Area code, before the "-" of the phone number'
complete -c quorvale-find -l number -x -d 'Subscriber number, after the "-"'
complete -c quorvale-find -l town -x -d 'Town number or name of a town of the town file'
complete -c quorvale-find -l street -x -d 'Street index or name within the town'
complete -c quorvale-find -l postal -x -d 'Postal code'
complete -c quorvale-find -l surname -x -d 'Surname'
complete -c quorvale-find -l surname-like -x -d 'Surname matching a pattern of * and ?'
complete -c quorvale-find -l first-name -x -d 'First name'
complete -c quorvale-find -l first-name-like -x -d 'First name matching a pattern of * and ?'
complete -c quorvale-find -l surname-near -x -d 'Surname within --distance edits of NAME'
complete -c quorvale-find -l distance -x -a '0 1 2 3' -d 'Edits --surname-near allows'
complete -c quorvale-find -l sounds-like -x -d 'Surname with the same Cologne phonetics code'
complete -c quorvale-find -l phone -x -d 'Phone number as people write it'
complete -c quorvale-find -l country-code -x -d "The directory's country code"
complete -c quorvale-find -l queries -r -F -d 'Many searches in one pass, from FILE'
complete -c quorvale-find -l format -x -a 'text saved tsv csv jsonl xlsx' -d 'Output format'
complete -c quorvale-find -s o -l output -r -F -d 'Write to FILE instead of standard output'
complete -c quorvale-find -l count -d 'Print only the number of matching records'
complete -c quorvale-find -l threads -x -d 'Threads to examine the subscriber file on'
complete -c quorvale-find -l list-towns -d 'Print the towns the town picker offers'
complete -c quorvale-find -l list-streets -x -d 'Print the streets of a town'
complete -c quorvale-find -l read-only-pass -d 'Read the subscriber file without examining it'
complete -c quorvale-find -s h -l help -d 'Print the help'
complete -c quorvale-find -s V -l version -d 'Print the version'
