from django.urls import path

from . import views

urlpatterns = [
    path("", views.home),
    path("accounts/login/", views.login),
    path("api/tarrin/check_image_hashes/", views.check_image_hashes),
    path("api/tarrin/upload_dicom", views.upload_dicom),
    path("test-control/ping", views.ping),
    path("test-control/reset", views.reset),
    path("test-control/faults", views.faults),
    path("test-control/pages", views.pages),
    path("test-control/requests", views.received),
    path("test-control/images", views.images),
]
