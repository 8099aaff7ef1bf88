#pragma once

// Where one hop of an HTTP exchange may go: only http and https, never from
// https back to http, and, as the request asks, not to this machine or its
// networks, not to a refused port on loopback. Host names are resolved here
// to be classified; the connection resolves them again, so a name whose
// answer changes in between is not caught (connecting by address would break
// TLS name checks).

#include "Platform/HTTPClient.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

namespace tessik::AddressCheck {

struct Hop {
    bool local = false; // the host is, or resolves to, a local address
    bool https = false;
};

// Empty when the hop to `url` may be made, else why not; `hop` receives what
// was learnt of it. `previous` is the hop before (none for the first).
QString check(const HTTPClient::Request& request, const QUrl& url, const Hop* previous, Hop* hop);

// The addresses `host` stands for: itself when it is an address, loopback
// for localhost and names under it, else what the resolver answers (a
// blocking look-up; empty when it fails).
QList<QHostAddress> resolve(const QString& host);

// Whether a connection to `address` reaches this machine's loopback:
// loopback itself, IPv4-mapped or not, the unspecified addresses, and every
// address of this machine's own interfaces.
bool reachesLoopback(const QHostAddress& address);

// Loopback, link-local, private, unique-local, shared (carrier-grade NAT),
// unspecified, multicast or broadcast: anything not globally routable; and
// this machine's own addresses, whatever their range.
bool isLocal(const QHostAddress& address);

} // namespace tessik::AddressCheck
