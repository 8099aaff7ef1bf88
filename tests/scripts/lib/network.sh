# Local web sites and the check's own certificate authority.
# Sourced through lib.sh, with the rest of the checks' helpers.

# The local site started just before writes the port it took to
# $root/port; waits for it and sets `port`: site_port SECONDS WHAT
# (a deadline, not a pause: Python can take long to start on a busy machine).
site_port() {
  wait_for "$1" test -s "$root/port" || { fail "the $2 did not start"; exit 1; }
  port="$(cat "$root/port")"
}
# A certificate authority made for the check and a certificate it signed for
# 127.0.0.1 and localhost ($root/tls/server.pem and server.key), trusted only
# by what the check starts through `trusting`: the web engine by the NSS
# store in the app's private home ($HOME/.pki/nssdb, after
# isolate_app_home), the program's own fetches by the system's folder of
# certificates, which Qt reads at fixed paths (/etc/ssl/certs; it heeds no
# SSL_CERT_FILE or SSL_CERT_DIR), replaced in a mount namespace of the
# check's own by a folder holding the authority alone. The machine's store
# is left as it is. Says why and returns 1 when openssl, certutil or a
# private mount namespace is missing. Run it in the check's own shell, not
# in $(…): it sets what `trusting` runs in.
make_test_authority() {
  local tool
  trust_namespace=()
  for tool in openssl certutil unshare; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; return 1; }
  done
  local tls="$root/tls" nss="$HOME/.pki/nssdb"
  mkdir -p "$tls/store" "$nss"
  printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature,keyEncipherment \
    extendedKeyUsage=serverAuth subjectAltName=IP:127.0.0.1,DNS:localhost >"$tls/server.ext"
  (
    cd "$tls" &&
      openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out store/test-authority.pem -days 2 \
        -subj /CN=Tessik-test-authority -addext basicConstraints=critical,CA:TRUE \
        -addext keyUsage=critical,keyCertSign,cRLSign &&
      openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1 &&
      openssl x509 -req -in server.csr -CA store/test-authority.pem -CAkey ca.key -CAcreateserial \
        -out server.pem -days 2 -extfile server.ext &&
      openssl rehash store &&
      certutil -N -d "sql:$nss" --empty-password &&
      certutil -A -n tessik-test-authority -t C,, -i store/test-authority.pem -d "sql:$nss"
  ) >"$tls/make.log" 2>&1 || { echo "the test authority was not made: $(tail -n 1 "$tls/make.log")"; return 1; }
  # Root may make a mount namespace; anyone else makes a user namespace
  # with it, in which it is root.
  trust_namespace=(unshare --mount --propagation private)
  "${trust_namespace[@]}" true 2>/dev/null && return 0
  trust_namespace=(unshare --map-root-user --mount --propagation private)
  "${trust_namespace[@]}" true 2>/dev/null || {
    trust_namespace=()
    echo "no private mount namespace can be made"
    return 1
  }
  # The web engine's sandbox cannot start as root, which the program is there.
  export QTWEBENGINE_DISABLE_SANDBOX=1
}
# Becomes a command in which the test authority is the system's only
# trusted one, so it replaces the shell it runs in: start it in the
# background (trusting COMMAND... &), and $! is the command's pid. The
# folder is mounted only once the namespace is seen to be another than the
# check's.
trusting() {
  [ "${#trust_namespace[@]}" -gt 0 ] || { echo "trusting: make_test_authority first"; return 1; }
  exec "${trust_namespace[@]}" sh -c '[ "$(readlink /proc/self/ns/mnt)" != "$1" ] && mount --bind "$0" /etc/ssl/certs &&
    shift && exec "$@"' "$root/tls/store" "$(readlink /proc/self/ns/mnt)" "$@"
}
