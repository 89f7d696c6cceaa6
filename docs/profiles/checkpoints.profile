# Altitude check points for a transponder or GPS receiver installation: set the altitude,
# hold it long enough to read the receiver, compare, and go on to the next.
#
#   zr50-run:  profile docs/profiles/checkpoints.profile
#   zr50-sim:  face menu, Sensors..., Run profile...
#
# Altitudes are pressure altitudes (against 1013.25 hPa): what the encoder sends whatever QNH says.
# About 28 minutes in all: nine holds of 30 s and the ramps between them.

hold 400 ft 30 s                 # on the ground, a field a few hundred feet up
ramp to 1000 ft at 500 fpm
hold 1000 ft 30 s
ramp to 2000 ft at 1000 fpm
hold 2000 ft 30 s
ramp to 5000 ft at 2000 fpm
hold 5000 ft 30 s
ramp to 10000 ft at 2000 fpm
hold 10000 ft 30 s
ramp to 20000 ft at 3000 fpm
hold 20000 ft 30 s
ramp to 30000 ft at 3000 fpm
hold 30000 ft 30 s
ramp to 35000 ft at 3000 fpm
hold 35000 ft 30 s               # above most encoders' installation checks
ramp to 400 ft at 4000 fpm       # back down in one descent
hold 400 ft 30 s
