# Sourced by the window tests: a scratch folder $work and a private Xvfb screen of the size given
# (WIDTHxHEIGHT) as DISPLAY; both, and the app whose pid is in $app, go when the test exits.
#   source xvfb.sh 1600x900
work=$(mktemp -d)
xvfb='' app=''
# The app is killed outright: a message window waits for its button, not for a signal. Nothing
# may cut the cleanup short, or Xvfb would outlive the test.
cleanup() {
  if [[ -n $app ]]; then
    kill -9 "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  fi
  if [[ -n $xvfb ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# No reset when the last client leaves: a client connecting at that moment, the app starting while
# a test tool has just looked, would be refused.
Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
# However long a loaded machine takes, while the server lives.
until [[ -s $work/display ]]; do
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start"; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"
