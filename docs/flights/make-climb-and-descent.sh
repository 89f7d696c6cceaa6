#!/bin/sh
# Writes docs/flights/climb-and-descent.csv: a departure from 250 ft, a 900 ft/min climb that
# overshoots its 5000 ft level-off by 300 ft and comes back, 90 s level, an 800 ft/min descent
# and 30 s on the ground. One row a second; the vertical speed changes by at most 50 ft/min a
# second and eases into each target altitude, as an aircraft would fly it. Air temperature is
# the standard atmosphere's plus 5 C.
#   sh docs/flights/make-climb-and-descent.sh > docs/flights/climb-and-descent.csv
set -eu
awk 'BEGIN {
    alt = 250; vs = 0; phase = 0; since = 0
    print "time_s,altitude_ft,oat_c"
    for (t = 0; phase < 6; t++) {
        printf "%d,%.1f,%.1f\n", t, alt, 20 - 1.98 * alt / 1000
        # phase: 0 ground, 1 climb to 5300, 2 back to 5000, 3 level, 4 descent, 5 ground
        if (phase == 0 && since >= 30)                 { phase = 1; since = 0 }
        else if (phase == 1 && alt >= 5298)            { phase = 2; since = 0 }
        else if (phase == 2 && alt <= 5002)            { phase = 3; since = 0 }
        else if (phase == 3 && since >= 90)            { phase = 4; since = 0 }
        else if (phase == 4 && alt <= 252)             { phase = 5; since = 0 }
        else if (phase == 5 && since >= 30)            { phase = 6 }
        target = alt; rate = 0
        if (phase == 1) { target = 5300; rate = 900 }
        if (phase == 2) { target = 5000; rate = 400 }
        if (phase == 3) { target = 5000; rate = 400 }
        if (phase == 4) { target = 250;  rate = 800 }
        # Ease in: 6 ft/min for every foot still to go, at most the phase rate.
        want = (target - alt) * 6
        if (want > rate) want = rate
        if (want < -rate) want = -rate
        if (want > vs + 50) want = vs + 50
        if (want < vs - 50) want = vs - 50
        vs = want
        alt += vs / 60
        since++
    }
}'
