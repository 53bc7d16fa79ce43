#!/usr/bin/env bash
# Makes the game's ten sound files with SoX: mono, 22050 Hz, Ogg Vorbis.
# Usage: assets/make_sounds.sh   (writes the files beside this script)
# Every run gives the same bytes: each sox call takes -R, so the noise, the
# dither and the Ogg stream serial number come from SoX's fixed seed (the
# same SoX and libvorbis give the same files).
set -euo pipefail
cd "$(dirname "$0")"
if ! command -v sox >/dev/null; then
  echo "SoX is missing: scripts/setup.sh sounds installs it" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

rate=22050
raw() { sox -R -q -n -r "$rate" -c 1 -b 16 "$@"; }       # raw OUT EFFECTS...
ogg() { sox -R -q "$1" -C 1 "$2"; }                       # ogg IN OUT.ogg

# A note of the house tune: NAME FREQ LENGTH
note() { raw "$tmp/$1.wav" synth "$3" triangle "$2" synth "$3" sine amod 6 30 fade q 0.01 "$3" 0.06 gain -9; }
rest() { raw "$tmp/$1.wav" trim 0 "$2"; }
# A bell stroke: NAME FREQ LENGTH
bell() { raw "$tmp/$1.wav" synth "$3" pluck "$2" synth "$3" sine mix "$(awk "BEGIN{print $2*2.01}")" fade q 0.002 "$3" "$3" gain -6; }

# fuse: hissing and crackling for as long as the fuse burns (3.5 s)
raw "$tmp/hiss.wav" synth 3.5 whitenoise gain -8 highpass 2500 tremolo 17 60 gain -6
raw "$tmp/crackle.wav" synth 3.5 whitenoise synth 3.5 square amod 31 100 lowpass 5000 gain -22
sox -R -q -m "$tmp/hiss.wav" "$tmp/crackle.wav" "$tmp/fuse.wav" fade 0.05 3.5 0.15 norm -5
ogg "$tmp/fuse.wav" fuse.ogg

# exp: a short explosion, a thump under a burst of low noise
raw "$tmp/boom.wav" synth 1.2 brownnoise lowpass 900 fade q 0.005 1.2 1.15 gain -2
raw "$tmp/thump.wav" synth 0.5 sine 90-35 fade q 0.005 0.5 0.45 gain -4
sox -R -q -m "$tmp/boom.wav" "$tmp/thump.wav" "$tmp/exp.wav" norm -2
ogg "$tmp/exp.wav" exp.ogg

# srdout: the sword drawn through the air, a swish of noise rising and falling
raw "$tmp/swish.wav" synth 0.3 pinknoise band 2800 1800 fade q 0.12 0.3 0.17 norm -3
ogg "$tmp/swish.wav" srdout.ogg

# jab: a quick thrust, short and sharp
raw "$tmp/jab1.wav" synth 0.12 whitenoise band 1500 700 fade q 0.003 0.12 0.1 gain -4
raw "$tmp/jab2.wav" synth 0.08 sine 420-180 fade q 0.002 0.08 0.07 gain -8
sox -R -q -m "$tmp/jab1.wav" "$tmp/jab2.wav" "$tmp/jab.wav" norm -3
ogg "$tmp/jab.wav" jab.ogg

# hit: a blow landing, a dull thud
raw "$tmp/thud.wav" synth 0.22 sine 160-55 fade q 0.002 0.22 0.2 gain -3
raw "$tmp/smack.wav" synth 0.06 brownnoise lowpass 2000 fade q 0.001 0.06 0.05 gain -3
sox -R -q -m "$tmp/thud.wav" "$tmp/smack.wav" "$tmp/hit.wav" norm -2
ogg "$tmp/hit.wav" hit.ogg

# flash: a bright flash, a high shimmering sweep that rings out
raw "$tmp/flash.wav" synth 0.9 sine 1200-5200 synth 0.9 sine amod 40 50 \
    reverb 40 fade q 0.005 0.9 0.7 norm -4
ogg "$tmp/flash.wav" flash.ogg

# dark: a dark low tone, two close low notes beating slowly
raw "$tmp/dark.wav" synth 1.8 sine 55 synth 1.8 sine mix 58 synth 1.8 sawtooth mix 27.5 \
    lowpass 300 fade q 0.15 1.8 0.8 norm -3
ogg "$tmp/dark.wav" dark.ogg

# heart: a warm two-note chime
bell h1 880 0.5
bell h2 1318.5 0.9
raw "$tmp/hgap.wav" trim 0 0.12
sox -R -q "$tmp/h1.wav" "$tmp/hgap.wav" "$tmp/h1x.wav"
sox -R -q -m "$tmp/h1x.wav" "|sox -R -q $tmp/h2.wav -p pad 0.14" "$tmp/heart.wav" norm -3
ogg "$tmp/heart.wav" heart.ogg

# star: a jingle, a quick rising run of bells
bell s1 1046.5 0.5
bell s2 1318.5 0.5
bell s3 1568 0.5
bell s4 2093 1.0
sox -R -q -m "$tmp/s1.wav" "|sox -R -q $tmp/s2.wav -p pad 0.09" "|sox -R -q $tmp/s3.wav -p pad 0.18" \
    "|sox -R -q $tmp/s4.wav -p pad 0.27" "$tmp/star.wav" norm -3
ogg "$tmp/star.wav" star.ogg

# house: a short homely tune that loops without a seam (8 beats at 150 a minute)
b=0.4
h=0.2
note n1 523.25 $b; note n2 659.25 $h; note n3 783.99 $h; note n4 659.25 $b
note n5 587.33 $b; note n6 698.46 $h; note n7 880 $h; note n8 698.46 $b
note n9 659.25 $b; note n10 523.25 $b; note n11 587.33 $b; note n12 493.88 $b
rest r1 $b
sox -R -q "$tmp"/n1.wav "$tmp"/n2.wav "$tmp"/n3.wav "$tmp"/n4.wav "$tmp"/n5.wav "$tmp"/n6.wav \
    "$tmp"/n7.wav "$tmp"/n8.wav "$tmp"/n9.wav "$tmp"/n10.wav "$tmp"/n11.wav "$tmp"/n12.wav \
    "$tmp"/r1.wav "$tmp/house.wav"
ogg "$tmp/house.wav" house.ogg

ls -l ./*.ogg
