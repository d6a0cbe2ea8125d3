#!/usr/bin/env bash
# Runs a command with a TLS registrar, inside with-peers.sh (which provides
# TORVI_TEST_PORT_BASE, the account and a private HOME). Makes a test
# certificate authority and three server certificates, starts kamailio with
# one TLS port per certificate and tells the command through the environment:
#   TORVI_TEST_TLS_TRUSTED     host:port presenting "localhost" signed by the test CA
#   TORVI_TEST_TLS_SELF_SIGNED host:port presenting a self-signed "localhost"
#   TORVI_TEST_TLS_WRONG_NAME  host:port presenting "wrong-name.invalid" signed by the test CA
#   TORVI_TEST_TLS_OLD         host:port that speaks nothing newer than TLS 1.1
#   TORVI_TEST_TLS_LOG         kamailio's log
#   SSL_CERT_FILE              the trust store: the system's CAs plus the test CA
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
: "${TORVI_TEST_PORT_BASE:?run through with-peers.sh}"
work=$(mktemp -d "${TMPDIR:-/tmp}/torvi-tls-XXXXXX")
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The peers of the test use the first 30 ports of the range.
trusted=$((TORVI_TEST_PORT_BASE + 30))
self_signed=$((TORVI_TEST_PORT_BASE + 31))
wrong_name=$((TORVI_TEST_PORT_BASE + 32))
old=$((TORVI_TEST_PORT_BASE + 33))

cd "$work"
quiet() { "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; "$@"; }; }
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
quiet openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -days 2 \
    -subj "/CN=Torvi Test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
issue() { # name subject-alt-name
    quiet openssl req "${ec[@]}" -keyout "$1.key" -out "$1.csr" -subj "/CN=$2"
    printf 'subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\n' "$2" >"$1.ext"
    quiet openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial \
        -out "$1.pem" -days 2 -extfile "$1.ext"
}
issue trusted localhost
issue wrong wrong-name.invalid
quiet openssl req -x509 "${ec[@]}" -keyout self.key -out self.pem -days 2 \
    -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost"
cat /etc/ssl/certs/ca-certificates.crt ca.pem >trust.pem

profile() { # port cert method [cipher list]
    printf '[server:127.0.0.1:%s]\nmethod = %s\nverify_certificate = no\nrequire_certificate = no\nprivate_key = %s/%s.key\ncertificate = %s/%s.pem\n' \
        "$1" "$3" "$work" "$2" "$work" "$2"
    if [ -n "${4:-}" ]; then printf 'cipher_list = %s\n' "$4"; fi
    printf '\n'
}
{
    profile "$trusted" trusted "TLSv1.2+"
    profile "$self_signed" self "TLSv1.2+"
    profile "$wrong_name" wrong "TLSv1.2+"
    profile "$old" trusted "TLSv1.1" "DEFAULT:@SECLEVEL=0"
    printf '[server:default]\nmethod = TLSv1.2+\nprivate_key = %s/trusted.key\ncertificate = %s/trusted.pem\n' "$work" "$work"
} >tls.cfg

sed -e "s/@PORT_TRUSTED@/$trusted/g" -e "s/@PORT_SELF_SIGNED@/$self_signed/g" \
    -e "s/@PORT_WRONG_NAME@/$wrong_name/g" -e "s/@PORT_OLD_TLS@/$old/g" \
    -e "s|@DIR@|$work|g" -e "s/@USER@/$TORVI_TEST_USER/g" \
    -e "s/@PASSWORD@/$TORVI_TEST_PASSWORD/g" "$here/kamailio-tls.cfg.in" >kamailio.cfg
kamailio -DD -E -f kamailio.cfg -P kamailio.pid -Y "$work" -w "$work" >kamailio.log 2>&1 &
pid=$!
for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$old") 2>/dev/null; then break; fi
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "kamailio (TLS) did not start:" >&2
        tail -n 20 kamailio.log >&2
        exit 1
    fi
    sleep 0.1
done

export TORVI_TEST_TLS_TRUSTED="localhost:$trusted" \
       TORVI_TEST_TLS_SELF_SIGNED="localhost:$self_signed" \
       TORVI_TEST_TLS_WRONG_NAME="localhost:$wrong_name" \
       TORVI_TEST_TLS_OLD="localhost:$old" \
       TORVI_TEST_TLS_LOG="$work/kamailio.log" \
       SSL_CERT_FILE="$work/trust.pem"
status=0
"$@" || status=$?
if [ $status -ne 0 ]; then
    echo "---- TLS kamailio log (tail)" >&2
    tail -n 40 "$work/kamailio.log" >&2 || true
fi
exit $status
