"""Dates of a test deployment, in the RFC 822 form ("Mon, 01 Jan 2024 12:00:00 +0000").

The texts are made by the standard library's e-mail date formatter, which uses English day and
month names whatever the locale, with the weekday computed from the date. Dates are fixed, so that
a deployment made twice carries the same dates: version v of a site is dated `BASE` plus v - 1
days, and the deployment's epoch is `BASE`."""

import datetime
import email.utils

BASE = datetime.datetime(2024, 1, 1, 12, 0, 0, tzinfo=datetime.timezone.utc)


def rfc822(moment):
    return email.utils.format_datetime(moment)


def version_date(version):
    return rfc822(BASE + datetime.timedelta(days=version - 1))


def epoch():
    return rfc822(BASE)

