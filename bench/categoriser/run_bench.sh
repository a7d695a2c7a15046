#!/bin/sh
# The categoriser's quality benchmark: run_bench.sh BUILD_DIR [bench.py options]
# BUILD_DIR/bin must hold tavro.exe and categoriser_fixtures (a Release build, for the
# timings). The table goes to standard output and to BUILD_DIR/bench-categoriser/table.md.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run_bench.sh BUILD_DIR [--skip-best] [--refresh-best] [--only NAME]}
shift
# Debian's numpy and scikit-learn live with Debian's own interpreter, which a python3 from
# elsewhere earlier on the PATH would not see.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
if ! "$python" -c 'import numpy, sklearn' 2>/dev/null; then
    echo "run_bench.sh: needs the Debian packages in $here/DEBIAN_PACKAGES:" >&2
    echo "    sudo apt-get install -y $(tr '\n' ' ' < "$here/DEBIAN_PACKAGES")" >&2
    exit 1
fi
exec "$python" "$here/bench.py" --bin "$build/bin" --work "$build/bench-categoriser" "$@"
