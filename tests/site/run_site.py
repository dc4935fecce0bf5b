#!/usr/bin/python3
"""Runs the test web site on a loopback address until it is stopped.

    /usr/bin/python3 run_site.py --port 8000 --data DIR

The account to log in with comes from the environment (VARNOX_SITE_USER,
VARNOX_SITE_PASSWORD); the site keeps its SQLite database in DIR.
"""
import argparse
import os
import sys
import threading
import time


def exit_with_parent():
    """Ends the site when the test program that started it is gone."""
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--data", required=True, help="folder for the site's database")
    args = parser.parse_args()

    user = os.environ.get("VARNOX_SITE_USER")
    password = os.environ.get("VARNOX_SITE_PASSWORD")
    if not user or not password:
        sys.exit("VARNOX_SITE_USER and VARNOX_SITE_PASSWORD must be set")

    exit_with_parent()
    os.environ["VARNOX_SITE_DATA"] = os.path.abspath(args.data)
    os.environ.setdefault("DJANGO_SETTINGS_MODULE", "testsite.settings")
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

    import django
    from django.core.management import call_command

    django.setup()
    call_command("migrate", run_syncdb=True, verbosity=0, interactive=False)
    from django.contrib.auth import get_user_model

    # A restart on the same folder (the port was still taken) keeps the user.
    account, _ = get_user_model().objects.get_or_create(username=user)
    account.set_password(password)
    account.save()
    call_command("runserver", f"127.0.0.1:{args.port}", use_reloader=False, use_threading=True)


if __name__ == "__main__":
    main()
