import functools
import io
import json
import subprocess

import pydicom
from django.contrib.auth.views import LoginView
from django.http import HttpResponse, JsonResponse
from django.views.decorators.csrf import csrf_exempt

from . import control
from .models import StoredImage

DEFAULT_HOME = (
    "<!DOCTYPE html><html><body><p>Welcome</p>"
    '<form method="post" action="/accounts/logout/"><button type="submit">Log out</button></form>'
    "</body></html>"
)


class ConnectionDropped(Exception):
    pass


def pixel_hash(data):
    """BLAKE3 of the raw bytes of the file's PixelData, as the site keys images."""
    dataset = pydicom.dcmread(io.BytesIO(data), force=True)
    pixels = dataset.PixelData
    result = subprocess.run(["b3sum", "--no-names"], input=pixels, capture_output=True, check=True)
    return result.stdout.decode().split()[0]


def describe(request, **extra):
    entry = {
        "path": request.path,
        "method": request.method,
        "user": request.user.username if request.user.is_authenticated else None,
        "x_csrftoken": request.META.get("HTTP_X_CSRFTOKEN"),
        "csrf_cookie": request.COOKIES.get("csrftoken"),
        "referer": request.META.get("HTTP_REFERER"),
    }
    entry.update(extra)
    return entry


def apply_fault(request, endpoint):
    """The answer a test asked for, or None to answer normally."""
    fault = control.next_fault(endpoint)
    if fault is None or fault == "ok":
        return None
    if fault == "500":
        return HttpResponse("Internal server error (asked for by the test)", status=500)
    if fault == "badjson":
        return HttpResponse("{this is not json", content_type="application/json")
    if fault == "hang":
        control.hang()
        return HttpResponse("released", status=503)
    if fault == "close":
        control.close_connection(request)
        raise ConnectionDropped()
    if isinstance(fault, dict):
        return HttpResponse(fault.get("body", ""), status=fault.get("status", 200),
                            content_type=fault.get("content_type", "application/json"))
    return HttpResponse(f"unknown fault {fault!r}", status=400)


def faultable(endpoint):
    def decorate(view):
        @functools.wraps(view)
        def wrapper(request, *args, **kwargs):
            answer = apply_fault(request, endpoint)
            return answer if answer is not None else view(request, *args, **kwargs)
        return wrapper
    return decorate


def logged_in_api(view):
    @functools.wraps(view)
    def wrapper(request, *args, **kwargs):
        if not request.user.is_authenticated:
            return JsonResponse({"detail": "Authentication credentials were not provided."}, status=403)
        if request.method != "POST":
            return JsonResponse({"detail": "Method not allowed."}, status=405)
        return view(request, *args, **kwargs)
    return wrapper


def login(request):
    if request.method == "POST":
        fields = [[name, ("<empty>" if not value else "<given>") if name == "password" else value]
                  for name, values in request.POST.lists() for value in values]
        control.record(describe(request, form=fields))
    else:
        control.record(describe(request))
    override = control.page("login")
    if request.method == "GET" and override is not None:
        return HttpResponse(override)
    answer = apply_fault(request, "login")
    if answer is not None:
        return answer
    return LoginView.as_view(template_name="registration/login.html")(request)


def home(request):
    control.record(describe(request))
    answer = apply_fault(request, "home")
    if answer is not None:
        return answer
    return HttpResponse(control.page("home") or DEFAULT_HOME)


@logged_in_api
def check_image_hashes(request):
    body = request.body.decode("utf-8", "replace")
    control.record(describe(request, body=body))
    answer = apply_fault(request, "check")
    if answer is not None:
        return answer
    hashes = json.loads(body)
    verdicts = {}
    for value in hashes:
        image = StoredImage.objects.filter(pixel_hash=value).first()
        verdicts[value] = {"id": image.id, "url": f"/dicom/{image.id}/"} if image else {"id": None, "url": None}
    return JsonResponse(verdicts)


@logged_in_api
def upload_dicom(request):
    files = request.FILES.getlist("files")
    parts = [{"field": "files", "filename": f.name, "content_type": f.content_type, "size": f.size}
             for f in files]
    control.record(describe(request, files=parts, other_fields=sorted(request.FILES.keys())))
    answer = apply_fault(request, "upload")
    if answer is not None:
        return answer
    uploaded, duplicates = [], []
    for f in files:
        data = f.read()
        try:
            value = pixel_hash(data)
        except Exception as error:  # a file without pixel data, or not DICOM
            return JsonResponse({"detail": f"{f.name}: {error}"}, status=400)
        if StoredImage.objects.filter(pixel_hash=value).exists():
            duplicates.append(f.name)
        else:
            StoredImage.objects.create(pixel_hash=value, filename=f.name, size=len(data))
            uploaded.append(f.name)
    return JsonResponse({"uploaded": uploaded, "duplicates": duplicates})


LOOPBACK = {"127.0.0.1", "::1"}


# Test-only controls: the site listens on loopback only, and the controls
# refuse any other peer too, whatever address the site is started on.
def control_view(view):
    @functools.wraps(view)
    def wrapper(request, *args, **kwargs):
        if request.META.get("REMOTE_ADDR") not in LOOPBACK:
            return HttpResponse("test controls answer loopback only", status=403)
        return view(request, *args, **kwargs)
    return csrf_exempt(wrapper)


@control_view
def ping(request):
    import os
    return HttpResponse(os.environ.get("VARNOX_SITE_NONCE", ""))


@control_view
def reset(request):
    control.reset()
    StoredImage.objects.all().delete()
    return JsonResponse({"reset": True})


@control_view
def faults(request):
    asked = json.loads(request.body)
    control.set_faults(asked["endpoint"], asked["faults"])
    return JsonResponse({"ok": True})


@control_view
def pages(request):
    asked = json.loads(request.body)
    for name, html in asked.items():
        control.set_page(name, html)
    return JsonResponse({"ok": True})


@control_view
def received(request):
    return JsonResponse(control.requests(), safe=False)


@control_view
def images(request):
    return JsonResponse([{"id": i.id, "pixel_hash": i.pixel_hash, "filename": i.filename}
                         for i in StoredImage.objects.order_by("id")], safe=False)
