"""quorlane-core: offline SQL intelligence for Python programs."""

from . import _core
from ._core import *  # noqa: F401,F403

__all__ = list(_core.__all__) + ["init"]


def init(api_key, tenant, backend_url, report_failures=False, telemetry=True):
    """Configure usage telemetry and failure reporting for this process."""
    _core._init_sdk(api_key, tenant, backend_url, report_failures, telemetry)
