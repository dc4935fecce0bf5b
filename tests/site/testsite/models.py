from django.db import models


class StoredImage(models.Model):
    """An image the site holds, known by the BLAKE3 hash of its PixelData."""

    pixel_hash = models.CharField(max_length=64, unique=True)
    filename = models.CharField(max_length=255)
    size = models.IntegerField()
