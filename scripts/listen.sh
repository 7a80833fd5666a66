#!/usr/bin/env bash
# Listens once to a word as the program has it said, without a loudspeaker: the speech engine that
# the program reaches through speech-dispatcher (espeak-ng) says the word into a WAV file, and sox
# measures how long it is and how loud. Not part of the tests, which need no engine and no sound.
#
#   scripts/listen.sh [word] [locale]     (default: "meadow" in en_US, as SpeechLanguage names it)
#
# Prints the file's length and peak, and ends with status 1 when the word is not between a fifth
# of a second and five seconds long or is silent.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh espeak-ng sox

word=${1:-meadow}
locale=${2:-en_US}
# en_US is the voice en-us; a language without that country's voice is said in the language's own.
voice=$(printf '%s' "$locale" | tr 'A-Z_' 'a-z-')
if ! espeak-ng --voices | awk 'NR > 1 { print $2 }' | grep -qx -- "$voice"; then
    voice=${voice%%-*}
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
wav="$dir/word.wav"
espeak-ng -v "$voice" -w "$wav" -- "$word"

seconds=$(soxi -D "$wav")
rate=$(soxi -r "$wav")
peak=$(sox "$wav" -n stat 2>&1 | awk -F: '/^Maximum amplitude/ { gsub(/ /, "", $2); print $2 }')
echo "\"$word\" in $locale (voice $voice): $seconds s at $rate Hz, peak amplitude $peak"

if ! awk -v s="$seconds" -v p="$peak" 'BEGIN { exit !(s >= 0.2 && s <= 5 && p >= 0.05) }'; then
    echo "The word is not as long or as loud as a spoken word." >&2
    exit 1
fi
echo "OK"
