#!/usr/bin/env bash
# Refreshes the translation template data/po/quavaro.pot from the code and the data files, and
# merges it into every catalog (data/po/<language>.po) with GNU gettext.
#
#   tools/update-translations.sh            # update data/po
#   tools/update-translations.sh OUT_DIR    # write the template and merged catalogs to OUT_DIR
#                                           # (catalogs are copied there from data/po first)
#
# Code texts: the _() family (_, _LTR, _C with a context, _P and _CP with plural forms, N_ for texts
# translated later), and the direct calls of the translation service (w_gettext, and the race's
# translated() helper with an optional context). A comment that starts with "I18N:" right before a
# text reaches the translators.
#
# The output depends only on the sources: the template carries no creation date, so a second run
# over the same sources changes no file (the catalogs are merged with the same tools each time).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PO_DIR=${1:-$ROOT/data/po}
mkdir -p "$PO_DIR"
PO_DIR=$(cd "$PO_DIR" && pwd)
if [ "$PO_DIR" != "$ROOT/data/po" ]; then
  cp "$ROOT"/data/po/*.po "$PO_DIR"/ 2>/dev/null || true
fi

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

VERSION=$(sed -n 's/^project(Quavaro VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")

cd "$ROOT"
find src -name '*.cpp' -o -name '*.hpp' | LC_ALL=C sort > "$TMP/sources"
xgettext --from-code=UTF-8 --language=C++ --force-po \
  --keyword --keyword=_ --keyword=_LTR --keyword=_C:1c,2 --keyword=_P:1,2 --keyword=_CP:1c,2,3 \
  --keyword=N_ --keyword=w_gettext:1 --keyword=translated:1,1t --keyword=translated:1,2c,2t \
  --add-comments=I18N: --sort-by-file \
  --package-name=Quavaro --package-version="$VERSION" --copyright-holder="The Quavaro developers" \
  --files-from="$TMP/sources" --output="$TMP/code.pot"

python3 "$ROOT/tools/extract-data-texts.py" "$ROOT/data" "$TMP/data.pot"

# The code's header (with the package fields) comes first; a text found in both keeps all references.
msgcat --use-first --force-po "$TMP/code.pot" "$TMP/data.pot" --output-file="$TMP/all.pot"
# Without the creation date a rerun over unchanged sources leaves the template and catalogs as they are.
grep -v '^"POT-Creation-Date: ' "$TMP/all.pot" > "$PO_DIR/quavaro.pot"

shopt -s nullglob
for catalog in "$PO_DIR"/*.po; do
  msgmerge --quiet --update --backup=none --previous "$catalog" "$PO_DIR/quavaro.pot"
  msgfmt --check --output-file=/dev/null "$catalog"
  echo "$(basename "$catalog"): $(msgfmt --statistics --output-file=/dev/null "$catalog" 2>&1)"
done
