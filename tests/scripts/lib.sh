# Shared by the whole-program checks: source it first, skip (exit 77) with
# the require_* checks, then make_scratch. It brings in every helper, one
# file a subject under lib/; each helper is defined once, there, and a check
# defines none of them again.

# The checks' inline Python imports its helpers (palettes.py) from here.
scripts_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export PYTHONPATH="$scripts_dir${PYTHONPATH:+:$PYTHONPATH}"

for lib_part in base process bridge library windows keyboard pictures network extract; do
  # shellcheck source=/dev/null
  source "$scripts_dir/lib/$lib_part.sh"
done
unset lib_part
