#!/usr/bin/env bash
# `man snabber-cli` and `man the-file-snabber` in the language LANG names: the
# pages laid out as they are installed (share/man/man1, share/man/sv/man1,
# share/man/de/man1), the two locales made in a folder of their own, and man
# asked for each page in each language.
set -u
doc=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for folder in man1 sv/man1 de/man1; do
    mkdir -p "$work/man/$folder"
done
cp "$doc"/*.1 "$work/man/man1/"
cp "$doc"/sv/*.1 "$work/man/sv/man1/"
cp "$doc"/de/*.1 "$work/man/de/man1/"
mkdir -p "$work/locales"
for locale in sv_SE de_DE; do
    localedef -i "$locale" -f UTF-8 "$work/locales/$locale.UTF-8" >/dev/null 2>&1 || {
        echo "localedef could not make $locale.UTF-8 (package locales)"
        exit 1
    }
done

failures=0
for page in snabber-cli the-file-snabber; do
    for wanted in "C.UTF-8 man1 NAME" "sv_SE.UTF-8 sv/man1 NAMN" "de_DE.UTF-8 de/man1 BEZEICHNUNG"; do
        read -r lang folder heading <<<"$wanted"
        found=$(LOCPATH="$work/locales" LANG=$lang LC_ALL= LANGUAGE= MANPATH="$work/man" man -w "$page")
        if [ "$found" != "$work/man/$folder/$page.1" ]; then
            echo "LANG=$lang: man $page found '$found', not $folder/$page.1"
            failures=$((failures + 1))
            continue
        fi
        shown=$(LOCPATH="$work/locales" LANG=$lang LC_ALL= LANGUAGE= MANPATH="$work/man" MANWIDTH=80 \
                MAN_KEEP_FORMATTING= man -P cat "$page" 2>&1 | sed 's/.\x08//g')
        if ! grep -q "^$heading\$" <<<"$shown"; then
            echo "LANG=$lang: man $page shows no $heading heading:"
            head -n 8 <<<"$shown"
            failures=$((failures + 1))
        fi
    done
done
exit $((failures > 0))
