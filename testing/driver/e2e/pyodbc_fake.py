"""What the pyodbc case scripts beside this file share: the data source and
the fake's plain HTTP address from the command line, posting to the fake's
control routes, reading the requests it recorded, and checking one case."""
import json
import sys
import urllib.request

DSN = sys.argv[1]
FAKE = sys.argv[2]


def fake_post(route, body):
    request = urllib.request.Request(FAKE + route, data=json.dumps(body).encode(),
                                     method="POST")
    with urllib.request.urlopen(request, timeout=30) as answer:
        answer.read()


def fake_requests():
    """The requests the fake recorded since its last reset."""
    with urllib.request.urlopen(FAKE + "/_fake/requests", timeout=30) as answer:
        return json.load(answer)["requests"]


def check(name, got, expected):
    if got != expected:
        raise SystemExit("%s: got %r, expected %r" % (name, got, expected))
    print("ok", name)
