# Signing what a test or demo site publishes, as the studio signs with its
# own key: a build that trusts keys (ORVANE_PACKAGE_PUBLIC_KEYS set) gets
# packages and the archiver library signed with the test key, which the
# test and demo builds trust; an unsigned build gets them unsigned. Source
# this file after setting $build (the Windows build) and $stamp (the path
# of orvane-stamp).
test_signing_key="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/keys/test-signing-key.pem"
signing_key=""
grep -q '^ORVANE_PACKAGE_PUBLIC_KEYS:STRING=.' "$build/CMakeCache.txt" && signing_key=$test_signing_key
# stamp_package PACKAGE [write options]: the information block, signed.
stamp_package() { "$stamp" write "$@" ${signing_key:+--sign-key "$signing_key"}; }
# sign_file FILE: the trailer the archiver library and game packages carry.
sign_file() { [ -z "$signing_key" ] || "$stamp" sign "$1" --key "$signing_key" >/dev/null; }
# publish_library DEST: the build's archive library, signed, as DEST (a
# file or a folder).
publish_library() {
  local dest=$1
  [ -d "$dest" ] && dest="$dest/7-zip32.dll"
  cp "$build/7-zip32.dll" "$dest" && sign_file "$dest"
}
# publish_release SITE FOLDER ID NAME FILE-NAME VERSION DESCRIPTION [OPTION...]:
# the studio's one command (orvane-publish, beside orvane-stamp): FOLDER
# packed, stamped and signed with the test key, checked, and published into
# SITE with the build's archiver library and the feed record, released on
# 2026-12-08. Every test build's wizard accepts it; unsigned ones ignore the
# signatures.
test_public_keys="$(dirname "$test_signing_key")/test-signing-key.pub"
publish_release() {
  local site=$1 folder=$2 id=$3 name=$4 file_name=$5 version=$6 description=$7
  shift 7
  "$(dirname "$(dirname "$stamp")")/publish/orvane-publish" --site "$site" --folder "$folder" \
    --id "$id" --name "$name" --file-name "$file_name" --version "$version" --date 2026-12-08 \
    --description "$description" --sign-key "$test_signing_key" \
    --public-key-file "$test_public_keys" --library "$build/7-zip32.dll" "$@"
}
# site_check SITE: orvane-publish check against the test key.
site_check() {
  "$(dirname "$(dirname "$stamp")")/publish/orvane-publish" check "$1" \
    --public-key-file "$test_public_keys"
}
