#!/usr/bin/env bash
# Makes the TEST-ONLY code-signing certificate of this folder: a test CA
# ("Orvane Test CA - NOT TRUSTED") and a code-signing certificate it issued,
# both with their private keys, which are public in this repository. The
# windows presets sign OrvaneSetup.exe with them so that the tests can check
# the signature (osslsigncode verify against test-ca.pem). No real build may
# use them; the studio's own certificate comes from a certificate authority
# (docs/PUBLISHING.md). Valid from 2020 to 2045, so that a machine's clock
# need not be exact. Run from anywhere; replaces the files here.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/issued"
: > "$work/index.txt"
cat > "$work/ca.conf" <<CONF
[ca]
default_ca = test_ca
[test_ca]
dir = $work
database = $work/index.txt
new_certs_dir = $work/issued
serial = $work/serial
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
[anything]
organizationName = supplied
commonName = supplied
[authority]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[code_signing]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CONF
echo 1000 > "$work/serial"
openssl req -new -newkey rsa:2048 -nodes -subj "/O=Orvane Test/CN=Orvane Test CA - NOT TRUSTED" \
  -keyout test-ca.key -out "$work/ca.csr" 2>/dev/null
openssl ca -batch -config "$work/ca.conf" -selfsign -keyfile test-ca.key -in "$work/ca.csr" \
  -startdate 20200101000000Z -enddate 20450101000000Z -extensions authority \
  -notext -out test-ca.pem 2>/dev/null
openssl req -new -newkey rsa:2048 -nodes \
  -subj "/O=Orvane Test/CN=Orvane Test Code Signing - NOT TRUSTED" \
  -keyout test-code-signing.key -out "$work/leaf.csr" 2>/dev/null
openssl ca -batch -config "$work/ca.conf" -cert test-ca.pem -keyfile test-ca.key \
  -in "$work/leaf.csr" -startdate 20200101000000Z -enddate 20450101000000Z \
  -extensions code_signing -notext -out test-code-signing.pem 2>/dev/null
chmod 644 ./*.key ./*.pem
echo "made test-ca.pem and test-code-signing.pem"
