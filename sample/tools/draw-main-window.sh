#!/bin/sh
# Draws sample/images/ana-pencere.png, the sketch of the main window used by
# the page "Ana Pencere". Needs ImageMagick. The numbers 1-5 are explained in
# the text of that page. Flat colours, no antialiasing: the file stays small.
set -e
out=${1:-"$(dirname "$0")/../images/ana-pencere.png"}
/usr/bin/env convert -size 240x144 xc:'#f0f0f0' +antialias \
 -fill '#ffffff' -stroke '#505050' -draw 'rectangle 0,0 239,143' -stroke none \
 -fill '#1f4e8c' -draw 'rectangle 1,1 238,11' \
 -fill '#ffffff' -draw 'rectangle 4,4 40,7' \
 -fill '#e6e6e6' -draw 'rectangle 1,12 238,19' \
 -fill '#606060' -draw 'rectangle 5,14 20,16' -draw 'rectangle 26,14 41,16' \
   -draw 'rectangle 47,14 60,16' -draw 'rectangle 66,14 84,16' \
   -draw 'rectangle 90,14 105,16' -draw 'rectangle 111,14 124,16' \
 -fill '#f0f0f0' -draw 'rectangle 1,20 238,37' \
 -fill '#4a8fd9' -draw 'rectangle 6,23 15,32' \
 -fill '#d93b3b' -draw 'rectangle 20,23 29,32' \
 -fill '#f2b824' -draw 'rectangle 34,23 43,32' \
 -fill '#4a8fd9' -draw 'rectangle 48,23 57,32' \
 -fill '#606060' -draw 'rectangle 68,23 77,32' -draw 'rectangle 88,23 97,32' \
   -draw 'rectangle 108,23 117,32' -draw 'rectangle 128,23 137,32' \
 -fill '#c8c8c8' -draw 'rectangle 1,37 238,37' \
 -fill '#e8e8e8' -draw 'rectangle 3,40 60,129' \
 -fill '#c8c8c8' -draw 'rectangle 3,40 60,44' \
 -fill '#303030' -draw 'rectangle 7,49 40,51' -draw 'rectangle 7,77 44,79' \
   -draw 'rectangle 7,97 36,99' \
 -fill '#606060' -draw 'rectangle 15,56 48,58' -draw 'rectangle 15,70 44,72' \
   -draw 'rectangle 15,84 50,86' -draw 'rectangle 15,91 42,93' \
   -draw 'rectangle 15,104 47,106' \
 -fill '#1f4e8c' -draw 'rectangle 13,61 54,67' \
 -fill '#ffffff' -draw 'rectangle 15,63 52,65' \
 -fill '#c8c8c8' -draw 'rectangle 61,40 63,129' \
 -fill '#ffffff' -stroke '#a0a0a0' -draw 'rectangle 65,40 236,115' -stroke none \
 -fill '#1f4e8c' -draw 'rectangle 110,46 190,50' \
 -fill '#a0a0a0' -draw 'rectangle 70,57 230,58' -draw 'rectangle 70,62 228,63' \
   -draw 'rectangle 70,67 231,68' -draw 'rectangle 70,72 170,73' \
   -draw 'rectangle 70,80 229,81' -draw 'rectangle 70,85 230,86' \
   -draw 'rectangle 70,90 140,91' \
   -draw 'rectangle 80,98 180,99' -draw 'rectangle 80,105 200,106' \
 -fill '#c00000' -draw 'rectangle 74,98 76,100' -draw 'rectangle 74,105 76,107' \
 -fill '#f0f0f0' -stroke '#a0a0a0' -draw 'rectangle 65,117 236,129' -stroke none \
 -fill '#303030' -draw 'rectangle 68,120 72,126' -draw 'rectangle 76,120 80,126' \
   -draw 'rectangle 84,120 88,126' -draw 'rectangle 95,120 99,126' \
   -draw 'rectangle 103,120 107,126' -draw 'rectangle 111,120 115,126' \
   -draw 'rectangle 119,120 123,126' -draw 'rectangle 130,120 134,126' \
   -draw 'rectangle 141,120 145,126' -draw 'rectangle 149,120 153,126' \
 -fill '#ffffff' -stroke '#a0a0a0' -draw 'rectangle 170,119 210,127' \
   -draw 'rectangle 214,119 232,127' -stroke none \
 -fill '#e6e6e6' -draw 'rectangle 1,132 238,142' \
 -fill '#a0a0a0' -draw 'rectangle 60,133 60,141' -draw 'rectangle 96,133 96,141' \
   -draw 'rectangle 176,133 176,141' \
 -fill '#606060' -draw 'rectangle 5,136 50,138' -draw 'rectangle 75,136 82,138' \
   -draw 'rectangle 102,136 150,138' -draw 'rectangle 190,136 232,138' \
 -fill '#c00000' -draw 'circle 152,28 152,35' -draw 'circle 40,112 40,119' \
   -draw 'circle 150,84 150,91' -draw 'circle 162,123 162,129' \
   -draw 'circle 164,137 164,143' \
 -fill '#ffffff' -font DejaVu-Sans-Bold -pointsize 10 \
   -draw 'text 149,32 "1"' -draw 'text 37,116 "2"' -draw 'text 147,88 "3"' \
   -draw 'text 159,127 "4"' -draw 'text 161,141 "5"' \
 +dither -colors 16 -strip png8:"$out"
