"""What the tests tell the site: failures to answer with, page overrides,
and a record of the requests the site received."""
import copy
import socket
import threading

_lock = threading.Lock()
_release = threading.Event()  # set to let hanging requests go
_faults = {}  # endpoint -> list of faults, taken one per request
_pages = {"home": None, "login": None}
_requests = []

HANG_SECONDS = 300


def reset():
    global _release
    with _lock:
        _faults.clear()
        _pages.update(home=None, login=None)
        _requests.clear()
        old, _release = _release, threading.Event()
    old.set()


def set_faults(endpoint, faults):
    with _lock:
        _faults[endpoint] = list(faults)


def next_fault(endpoint):
    with _lock:
        queue = _faults.get(endpoint)
        return queue.pop(0) if queue else None


def set_page(name, html):
    with _lock:
        _pages[name] = html


def page(name):
    with _lock:
        return _pages[name]


def record(entry):
    with _lock:
        _requests.append(entry)


def requests():
    with _lock:
        return copy.deepcopy(_requests)


def hang():
    with _lock:
        release = _release
    release.wait(HANG_SECONDS)


def close_connection(request):
    """Drops the connection under the request without an answer."""
    stream = request.environ.get("wsgi.input")
    raw = getattr(getattr(stream, "stream", stream), "raw", None)
    sock = getattr(raw, "_sock", None)
    if sock is None:
        raise RuntimeError("cannot reach the request's socket")
    sock.shutdown(socket.SHUT_RDWR)
